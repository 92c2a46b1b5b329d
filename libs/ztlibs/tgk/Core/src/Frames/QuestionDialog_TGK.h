#pragma once
// A question or notice over a window: a header line, the text wrapped to the box's width and a
// row of buttons. A button answers with its tag; Return answers the default button (a lone
// button is the default); Escape, the window's close button and closing it unanswered stand for
// the cancel button. Opened without a loop of its own: whatever runs the window system's loop (a
// host's idle calls) serves it, and its owner reads the answer once it is no longer open.
#include <memory>
#include <string>
#include <vector>

#include "Dialog_TGK.h"
#include "Form_TGK.h"

namespace ZT::TGK {

class QuestionDialog : public Dialog {
public:
    struct Button {
        std::string label;
        int tag;
    };
    struct Content {
        std::string header;
        std::string text;
        std::vector<Button> buttons;  // in the order shown, left to right
        int defaultTag = -1;          // -1: none
        int cancelTag = -1;           // what closing it unanswered stands for
    };

    // The box draws its text with the font of that id from the resources (which must outlive
    // it); without one it shows the buttons alone.
    QuestionDialog(Content content, ResourceManager* resources, uint32_t fontId);
    ~QuestionDialog() override;
    QuestionDialog(const QuestionDialog&) = delete;
    QuestionDialog& operator=(const QuestionDialog&) = delete;

    // Opens the box over the window with that title; false when no window could be made.
    bool open(UIA::WindowBase* parent, const std::string& title);
    // The tag of the button that closed it, or the cancel tag while none did.
    int getAnswer() const { return m_bAnswered ? m_iAnswer : m_content.cancelTag; }
    bool isAnswered() const { return m_bAnswered; }
    // Answers as the button's press does, and closes the box.
    void answer(int tag);

    // Where each button lies in the box (window coordinates).
    GP::Rect getButtonRect(size_t index) const;
    GP::Point getSize() const;
    const Content& getContent() const { return m_content; }

    bool onEvent(uint32_t id, UIA::EventData* data) override;

private:
    class Face;

    Content m_content;
    std::unique_ptr<Face> m_pFace;
    int m_iAnswer = -1;
    bool m_bAnswered = false;
};

}  // namespace ZT::TGK
