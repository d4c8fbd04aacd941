/*
 * Converts incoming values to a column's stored form and checks text lengths. convert() switches
 * on the column kind, and a null or blank input becomes a null QVariant rather than a failure.
 * Every refusal goes through one lambda, which fills the optional error message with the column
 * name and the value as given, then returns nullopt.
 */
#include "store/FieldValue.h"

#include "lang/Messages.h"
#include "store/StoredTime.h"

#include <QLocale>
#include <cmath>

namespace FieldValue {

namespace {

int codePointCount(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid surrogate pair counts once; a lone surrogate counts as one character.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

bool isFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

}  // namespace

std::optional<QVariant> convert(const ColumnInfo &column, const QVariant &value, QString *error)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    // Only text input is trimmed, and the trimmed copy serves the number and date branches; Text
    // columns store the untrimmed value.
    const QString text = isText ? value.toString().trimmed() : QString();
    auto refuse = [&]() -> std::optional<QVariant> {
        if (error)
            *error = ruEn(QStringLiteral("Поле %1: недопустимое значение \"%2\""),
                          QStringLiteral("Field %1: invalid value \"%2\""))
                         .arg(column.name, value.toString());
        return std::nullopt;
    };
    switch (column.kind) {
        case ColumnKind::Integer: {
            if (isText) {
                if (text.isEmpty())
                    return QVariant();
                bool ok = false;
                // Whole-number text is tried first so large integers keep full precision;
                // otherwise C-locale number text is rounded with halves away from zero, so "2.5"
                // stores 3 and "1,5" is refused.
                const qlonglong n = text.toLongLong(&ok);
                if (ok)
                    return QVariant(n);
                const double d = QLocale::c().toDouble(text, &ok);
                if (ok && std::isfinite(d))
                    return QVariant(qlonglong(std::llround(d)));
                return refuse();
            }
            // Floats round the same way; infinity and NaN are refused.
            if (isFloating(value)) {
                const double d = value.toDouble();
                if (!std::isfinite(d))
                    return refuse();
                return QVariant(qlonglong(std::llround(d)));
            }
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(n)) : refuse();
        }
        case ColumnKind::Real: {
            bool ok = false;
            if (isText) {
                if (text.isEmpty())
                    return QVariant();
                const double d = QLocale::c().toDouble(text, &ok);
                return ok ? std::optional<QVariant>(QVariant(d)) : refuse();
            }
            // Non-text values go through QVariant's own conversion, and one that does not convert
            // is refused.
            const double d = value.toDouble(&ok);
            return ok ? std::optional<QVariant>(QVariant(d)) : refuse();
        }
        case ColumnKind::Text: {
            const QString s = value.toString();
            // An empty string is stored as null.
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case ColumnKind::DateTime: {
            if (value.typeId() == QMetaType::QDateTime) {
                const QDateTime t = value.toDateTime();
                return t.isValid() ? std::optional<QVariant>(QVariant(storedTimeText(t))) : refuse();
            }
            if (value.typeId() == QMetaType::QDate) {
                const QDate d = value.toDate();
                // A bare date is stored as midnight UTC.
                const QDateTime midnight(d, QTime(0, 0), Qt::UTC);
                return d.isValid() ? std::optional<QVariant>(QVariant(storedTimeText(midnight))) : refuse();
            }
            // DateTime columns accept only QDateTime, QDate and text.
            if (!isText)
                return refuse();
            if (text.isEmpty())
                return QVariant();
            const std::optional<QDateTime> t = parseStoredTime(text);
            // Parsed text is written back through storedTimeText, so every accepted form ends in
            // the same stored spelling.
            return t ? std::optional<QVariant>(QVariant(storedTimeText(*t))) : refuse();
        }
        case ColumnKind::Blob: return QVariant(value.toByteArray());
        case ColumnKind::Other: break;
    }
    return value;
}

QString textSizeError(const ColumnInfo &column, const QVariant &value)
{
    // A size of zero or below means no limit, and null always fits; with size 3, "abcd" counts 4
    // and yields the message.
    if (column.textSize <= 0 || value.isNull() || codePointCount(value.toString()) <= column.textSize)
        return QString();
    return ruEn(QStringLiteral("Поле %1: не более %2 символов"), QStringLiteral("Field %1: at most %2 characters"))
        .arg(column.name)
        .arg(column.textSize);
}

// Bool, char types and text are not numbers here, even when they would convert to one.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float: return true;
        default: return false;
    }
}

bool isNumeric(ColumnKind kind)
{
    return kind == ColumnKind::Integer || kind == ColumnKind::Real;
}

}  // namespace FieldValue
