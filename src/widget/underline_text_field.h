#pragma once

#include <QWidget>

class QLineEdit;

// A one-line text field 50 px high without a frame, with a separator line along its bottom and an
// optional view at its right end (a code button, a password eye). What is typed or pasted loses its
// spaces and, for the number kind, every non-digit; then what does not fit the maximum length is
// cut from the insertion (LineEditFilter), so a full field refuses a key and never pushes a
// character out.
class UnderlineTextField : public QWidget {
    Q_OBJECT
public:
    enum class Kind { text, number };

    UnderlineTextField(const QString& hintText, int maxLength, Kind kind = Kind::text,
                       QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setObscureText(bool obscure);
    void setFieldEnabled(bool enabled);
    // Placed right of the field, as tall as the row; owned by the field.
    void setSuffix(QWidget* suffix);
    QLineEdit* lineEdit() const { return edit_; }

    // A text given whole (setText): the characters the kind takes, cut to the maximum length.
    static QString filter(const QString& text, int maxLength, Kind kind);

    QSize sizeHint() const override { return {300, 50}; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString allowed(const QString& text, Kind kind);
    void applyColors();

    QLineEdit* edit_;
    int maxLength_;
    Kind kind_;
};
