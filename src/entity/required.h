#pragma once

#include <QString>

#include <utility>

// A record field that has no default: it must be given before the record is written. Reading an
// unset one yields the empty value ("" or 0) so that views never trip over it; the record writers
// refuse to write it and report which field was missing (see JsonResult).
template <typename T>
class Required;

// The text form derives from QString, so that the many places that use an id or a title as a
// text (comparisons, hashing, string building, member calls) need no unwrapping.
template <>
class Required<QString> : public QString {
public:
    Required() = default;
    Required(const QString& value)
        : QString(value)
        , set_(true) {}
    Required(QString&& value)
        : QString(std::move(value))
        , set_(true) {}
    Required(const char16_t* value)
        : QString(QString::fromUtf16(value))
        , set_(true) {}

    Required& operator=(const QString& value) {
        QString::operator=(value);
        set_ = true;
        return *this;
    }
    Required& operator=(QString&& value) {
        QString::operator=(std::move(value));
        set_ = true;
        return *this;
    }

    bool isSet() const { return set_; }
    const QString& value() const { return *this; }
    void reset() {
        QString::clear();
        set_ = false;
    }

private:
    bool set_ = false;
};

template <>
class Required<qint64> {
public:
    Required() = default;
    Required(qint64 value)
        : value_(value)
        , set_(true) {}

    Required& operator=(qint64 value) {
        value_ = value;
        set_ = true;
        return *this;
    }
    operator qint64() const { return value_; }

    bool isSet() const { return set_; }
    qint64 value() const { return value_; }
    void reset() {
        value_ = 0;
        set_ = false;
    }

private:
    qint64 value_ = 0;
    bool set_ = false;
};
