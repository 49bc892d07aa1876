/*
 * Dialogs of the sample installation on a real device: the sample installed
 * and its archive open, the message boxes' pictures and the default font
 * loaded, the dress table read (the item box dresses a mannequin), a frame
 * timer on a clock the test moves, and the UI manager with its layers. The
 * test drives the UI manager by mouse and key events as the input manager
 * hands them on, ticks its dialogs through Frame and reads the screen as
 * drawn. Without an X display the test is skipped.
 */
#pragma once

#include "2DControl/CtlAvtShow.h"
#include "2DControl/DlgBase.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/InputMap.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/SampleInstallSupport.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

class DialogScreenFixture : public ScreenTest {
protected:
    static constexpr std::uint32_t kBackdrop = 0xFF406050;
    // The input manager's event types and the Escape key.
    static constexpr std::uint32_t kLeftPress = 1, kLeftRelease = 4, kMove = 7, kDoubleClick = 8, kWheel = 11,
                                   kKeyUp = 13, kEscape = 1;

    DialogScreenFixture() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        ClearArcFolder();
        frame.Update();
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        pictures = std::make_unique<CUIPicMgr>();
        pictures->LoadPics("logindlg\\");
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        ASSERT_NE(fonts->GetDefaultFont(), 0u) << "no CJK font installed";
        // The received item's preview dresses a shop mannequin from the dress table.
        resources = std::make_unique<CResourceMgr>();
        ASSERT_TRUE(GetDressTable().Load());
        ClearArcFolder();
        ui = std::make_unique<CQelUIMgr>();
        ui->Initialize();
    }
    void TearDown() override
    {
        if (ui)
            ui->Shutdown();
        ui.reset();
        CCtlAvtShow::ReleaseHierarchy();
        resources.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        CloseSampleInstall();
        ScreenTest::TearDown();
    }
    // One frame `ms` after the last: the UI manager's update, then the
    // dialog's tick as its owner gives it.
    void Frame(std::uint32_t ms, CDlgBase* dialog = nullptr)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        ui->Update();
        if (dialog)
            dialog->Tick();
    }
    // The whole screen as drawn now over the backdrop.
    platform::Image DrawScreen()
    {
        platform::Image image;
        EXPECT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackdrop, 1.0f);
        ui->Render();
        m_render->EndScene();
        EXPECT_TRUE(m_render->GetDevice()->ReadRenderTarget(image));
        return image;
    }
    void Send(std::uint32_t type, int x, int y) { ui->HandleInput(InputEvent{type, 0, Point(x, y)}); }
    void Click(int x, int y)
    {
        for (std::uint32_t type : {kMove, kLeftPress, kLeftRelease})
            Send(type, x, y);
    }
    // As the input manager reports a double click: a click, then a second
    // press with the double click after it.
    void DoubleClick(int x, int y)
    {
        Click(x, y);
        for (std::uint32_t type : {kLeftPress, kDoubleClick, kLeftRelease, kMove})
            Send(type, x, y);
    }
    // Notches of the wheel, positive upward, with the cursor where it is.
    void Wheel(int notches) { ui->HandleInput(InputEvent{kWheel, 0, std::uint32_t(notches * 120)}); }
    void Escape() { ui->HandleInput(InputEvent{kKeyUp, kEscape, 0}); }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CQelUIMgr> ui;
};
