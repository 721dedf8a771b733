#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <concepts>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

// The limits of one upload chunk.
struct SplitParams {
    // Items every chunk takes whatever their size.
    qsizetype count = 100;
    // Bound on a chunk's UTF-8 JSON bytes, applied to the items after the first `count`.
    qint64 maxBytes = 0x200000;
};

// Cutting record lists into upload chunks.
class ListUtil {
public:
    // UTF-8 byte length of a JSON text, whatever form it comes in.
    static qint64 utf8Length(const std::string& text) { return qint64(text.size()); }
    static qint64 utf8Length(const QByteArray& text) { return text.size(); }
    static qint64 utf8Length(const QString& text) { return text.toUtf8().size(); }
    static qint64 utf8Length(const nlohmann::ordered_json& json) {
        return utf8Length(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    // A writer's result that carries the map in `json` (the records' toJson()).
    template <typename R>
    requires requires(const R& r) {
        { r.json } -> std::convertible_to<const nlohmann::ordered_json&>;
    }
    static qint64 utf8Length(const R& result) { return utf8Length(result.json); }

    // The record's JSON form, for records that have one (`record.toJson()` or `toJson(record)`).
    struct RecordJson {
        template <typename T>
        auto operator()(const T& record) const {
            if constexpr (requires { record.toJson(); })
                return record.toJson();
            else
                return toJson(record);
        }
    };

    // The chunks, in order: each takes the next `count` items (or all that remain), then further
    // items while its total stays at most `maxBytes`; the item that would pass the bound starts the
    // next chunk. `jsonText(item)` gives the item's JSON (ordered_json, or its text).
    template <typename T, typename JsonText = RecordJson>
    static QList<QList<T>> splitBySize(const QList<T>& list, JsonText jsonText = {},
                                       SplitParams params = {}) {
        QList<QList<T>> chunks;
        const qsizetype length = list.size();
        const qsizetype count = std::max<qsizetype>(params.count, 1);
        qsizetype start = 0;
        while (start < length) {
            QList<T> chunk;
            qint64 total = 0;
            const qsizetype end = std::min(length, start + count);
            qsizetype i = start;
            for (; i < end; ++i) {
                chunk.append(list.at(i));
                total += utf8Length(jsonText(list.at(i)));
            }
            while (total < params.maxBytes && i < length) {
                total += utf8Length(jsonText(list.at(i)));
                if (total > params.maxBytes)
                    break;
                chunk.append(list.at(i));
                ++i;
            }
            chunks.append(std::move(chunk));
            start = i;
        }
        return chunks;
    }

    // The same cut on a worker thread: measuring means encoding every record, and a library's
    // chapters can be megabytes. The list travels to the worker as a copy, so pass records by
    // value, not pointers to records the UI thread may still edit.
    template <typename T, typename JsonText = RecordJson>
    static QCoro::Task<QList<QList<T>>> splitListBySize(QList<T> list, JsonText jsonText = {},
                                                        SplitParams params = {}) {
        // Not co_await QtConcurrent::run([captures] {...}): see the note in base/async.h.
        auto work = QtConcurrent::run([list = std::move(list), jsonText = std::move(jsonText), params] {
            return splitBySize(list, jsonText, params);
        });
        co_return co_await work;
    }
};
