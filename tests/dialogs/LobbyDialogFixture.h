/*
 * The lobby's dialogs on a real device: the dialog fixture of the UI
 * toolkit with the lobby dialogs' pictures, a local player, a network
 * handler that keeps what is sent and a word list of the test's own. A
 * dialog is opened as its owner does it, ticked every frame until its
 * opening effects have run, typed into as a player types (a click in the
 * box, then the text the input method hands over) and read as drawn.
 */
#pragma once

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/EditCore.h"
#include "2DControl/MessageBoxDlg.h"
#include "game/PlayerMgr.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"
#include "platform/Window.h"
#include "tests/2DControl/DialogScreenFixture.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class LobbyDialogTest : public DialogScreenFixture {
protected:
    // A label's text, or "(none)" for a name the layout lacks.
    std::string Label(const std::string& name)
    {
        auto* label = dynamic_cast<CCtlLabel*>(ui->FindControl(name));
        return label ? label->GetText() : "(none)";
    }
    bool Shown(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && control->IsVisible();
    }
    // Shown and enabled in itself (a box open over the dialog disables it
    // from above).
    bool Usable(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && control->IsVisible() && (control->IsParentDisabled() || !control->IsDisabled());
    }
    // The local player's nickname, "Momo".
    static constexpr const char* kNickname = "Momo";

    void SetUp() override
    {
        DialogScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("lobbydlg\\");
        net.SetConnected(true);
        SUserInfo local;
        local.nickname = kNickname;
        players.AddPlayer(local, true, false);
        CWordFilter::SetWordList({u"\u574F\u86CB", u"fool"}); // "坏蛋"
    }
    void TearDown() override
    {
        CWordFilter::SetWordList({});
        DialogScreenFixture::TearDown();
    }
    // The first tick, then frames until the opening effects have ended.
    void Open(CDlgBase& dialog)
    {
        dialog.Tick();
        for (int i = 0; i < 20 && !dialog.IsOpened(); ++i)
            Frame(50, &dialog);
        ASSERT_TRUE(dialog.IsOpened());
    }
    // Frames until the closing effects have ended.
    void RunUntilClosed(CDlgBase& dialog)
    {
        for (int i = 0; i < 20 && !dialog.IsClosed(); ++i)
            Frame(50, &dialog);
        ASSERT_TRUE(dialog.IsClosed());
    }
    // A click in the middle of the shown control `name`, then frames of
    // `dialog` for the click's effects.
    void ClickControl(const std::string& name, CDlgBase* dialog)
    {
        CCtlBase* control = ui->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->IsVisible()) << name;
        const D3DXVECTOR2 at =
            control->LocalToScreen(D3DXVECTOR2(float(control->m_rect.right - control->m_rect.left) / 2,
                                               float(control->m_rect.bottom - control->m_rect.top) / 2));
        Click(int(at.x), int(at.y));
        Frame(20, dialog);
    }
    // The open box's button pressed and its closing run over frames of
    // `dialog`, so that its answer has been given.
    void PressBoxOf(CDlgBase* dialog, int result)
    {
        CMessageBoxDlg* box = ui->GetMessageBox();
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < 10 && !box->IsOpened(); ++i)
            Frame(50, dialog);
        box->Press(result);
        for (int i = 0; i < 10; ++i)
            Frame(50, dialog);
    }
    // A click in the box at (x, y), then `utf8` as the input method's
    // result, then the screen drawn, as the game draws after every pass
    // over its input (a box holds what was typed from its next drawing).
    void Type(int x, int y, const std::string& utf8)
    {
        Click(x, y);
        platform::WindowMessage text;
        text.type = platform::WindowMessage::kTextInput;
        text.text = gbk::FromUtf8(utf8);
        EditRegistry::EditWndProc(text);
        DrawScreen();
    }
    std::string BoxText(const char* name)
    {
        auto* box = dynamic_cast<CCtlEdit*>(ui->FindControl(name));
        return box && box->GetEditCore() ? box->GetEditCore()->GetText() : "(no box)";
    }
    std::vector<std::vector<std::uint8_t>> SentFrames()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (CMsg& m : net.sent)
            frames.push_back(RecordingNet::Frame(m));
        return frames;
    }

    CPlayerMgr players;
    RecordingNet net;
};
