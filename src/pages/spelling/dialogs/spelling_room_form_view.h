#pragma once

#include "data/http/api.h"
#include "entity/room_entity.h"
#include "pages/spelling/logics/spelling_room_form.h"

#include <QHash>
#include <QWidget>

#include <functional>

class MouseHover;
class OverlayHost;
class QLineEdit;
class QVBoxLayout;

// The body of the two room forms: the labelled rows (the mode chips on the create form), each
// field keeping only what it may hold, and the send button under them. The button checks the
// form, sends it, and on success closes the dialog and then hands the server's room to `done`.
class SpellingRoomFormView : public QWidget {
    Q_OBJECT
public:
    using BodyBuilder = std::function<nlohmann::ordered_json(const SpellingRoomForm&)>;
    using Done = std::function<void(const RoomEntity&)>;

    SpellingRoomFormView(const SpellingRoomForm& initial, const QString& buttonText, const API& api,
                         BodyBuilder body, Done done, QWidget* parent = nullptr);

    // The form as typed now.
    const SpellingRoomForm& form() const { return form_; }
    QLineEdit* field(SpellingRoomForm::Field field) const { return fields_.value(int(field)); }
    MouseHover* modeChip(int mode) const;
    MouseHover* submitButton() const { return submit_; }
    bool isBusy() const { return busy_; }

    // Card width and the gap between rows.
    static constexpr int cardWidth = 350;
    static constexpr int rowGap = 15;

private:
    void addRow(QVBoxLayout* column, const QString& label, QWidget* input);
    QLineEdit* addField(QVBoxLayout* column, SpellingRoomForm::Field field, const QString& label,
                        const QString& initial);
    void setMode(int mode);
    void submit();

    SpellingRoomForm form_;
    API api_;
    BodyBuilder body_;
    Done done_;
    QHash<int, QLineEdit*> fields_;
    QList<MouseHover*> chips_;
    MouseHover* submit_ = nullptr;
    bool busy_ = false;
};

// Puts a room form on `host`'s overlay in the card of the room dialogs.
quint64 showSpellingRoomForm(OverlayHost& host, const QString& title, SpellingRoomFormView* view);
