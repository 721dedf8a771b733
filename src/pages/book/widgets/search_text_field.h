#pragma once

#include <QLineEdit>
#include <QPointer>

class EditorConfigLogic;
class RichTextEditingController;

// A one-line field over a text controller of a search box: what the user types goes into the
// controller, and what the controller is given (a search handed over, a reset) shows in the
// field. The field draws its own rounded ground and, while focused, the accent frame.
class SearchTextField : public QLineEdit {
    Q_OBJECT
public:
    struct Look {
        int radius = 5;
        bool fillPageColor = true; // else a thin border in the separator colour
        // Without a fill: the configuration of the page under the field, whose ground the hint's
        // colour follows.
        EditorConfigLogic* config = nullptr;
    };

    SearchTextField(RichTextEditingController* model, const QString& hint, Look look,
                    QWidget* parent = nullptr);

    RichTextEditingController* model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void syncFromModel();
    void applyPalette();

    QPointer<RichTextEditingController> model_;
    Look look_;
    bool guard_ = false;
};
