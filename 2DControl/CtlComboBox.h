/*
 * CCtlComboBox: a label showing the chosen entry of a drop-down report list
 * (its "ListBox" sub-element, one column, a child of the box). A left press
 * on the box unfolds the list above the box in 300 ms; while open the list
 * holds the mouse capture and its highlighted row follows the pointer. A
 * click on a row, or on the box, chooses the highlighted row 100 ms later:
 * the list closes at once, the row's text becomes the label's and the
 * choice list hears (the box, index, index) when the index changed. A press
 * anywhere else folds the list away in 300 ms without a choice. While it
 * unfolds or folds the box takes no input of its own.
 */
#pragma once

#include "2DControl/CtlLabel.h"

#include <cstdint>
#include <string>

class CCtlReportList;
class CEftBase;
class CEftScale;
struct SLayoutNode;

class CCtlComboBox : public CCtlLabel {
public:
    // (the box, new index, new index).
    using ChoiceList = CCallbackList<CCtlBase*, int, int>;

    CCtlComboBox();
    ~CCtlComboBox() override;

    // An element without a "ListBox" child is a layout error.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent, const SLayoutNode* element);
    bool CreateSubControls(const SLayoutNode* element);
    // Once; a later call without element answers true, with one false.
    bool CreateListBox(const SLayoutNode* element);
    std::int32_t AddItem(const char* text);
    void SetText(const std::string& text) { CCtlLabel::SetText(text); }
    virtual void OnListSelect();
    // Starts the unfold or fold; the former open flag.
    bool ToggleDropDown();

    int GetType() const override { return 5; }
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;

    CCtlReportList* GetListBox() const { return m_listBox; }
    const std::string& GetChoiceText() const { return m_text; }
    std::int32_t GetCurrentIndex() const { return m_currentIndex; }
    bool IsOpen() const { return m_open; }
    bool IsReady() const { return m_ready; }
    ChoiceList& GetChoiceList() { return m_choiceList; }

private:
    void OnRowSelected(CCtlBase*, int) { OnListSelect(); }
    void OnUnfolded(CEftBase* effect);
    void OnFolded(CEftBase* effect);

    CCtlReportList* m_listBox = nullptr;
    std::string m_text;
    bool m_open = false;
    RECT m_closedRect{};
    std::uint32_t m_selectionStamp = 0;
    std::uint32_t m_openStamp = 0;
    std::int32_t m_currentIndex = 0;
    bool m_foldFinished = false;
    bool m_ready = true;
    bool m_closeRequested = false;
    bool m_hoverSelect = true;
    CEftScale* m_scale = nullptr;
    ChoiceList m_choiceList;
};
