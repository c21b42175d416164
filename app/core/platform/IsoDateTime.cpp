#include "core/platform/IsoDateTime.h"

#include <QTimeZone>

namespace pelto::platform {

namespace {

// A cursor over the text that reads fixed-width digit groups and single characters.
class Reader {
public:
    explicit Reader(QStringView text)
        : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    bool take(QChar c) {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool digit() const { return !atEnd() && m_text[m_pos].isDigit() && m_text[m_pos] < u'\x80'; }

    // Exactly `count` ASCII digits, or none.
    std::optional<int> number(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!digit())
                return std::nullopt;
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
        }
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<IsoDateTimeFields> readIsoDateTimeFields(QStringView text) {
    Reader in(text);
    const std::optional<int> year = in.number(4);
    if (!year || !in.take(u'-'))
        return std::nullopt;
    const std::optional<int> month = in.number(2);
    if (!month || !in.take(u'-'))
        return std::nullopt;
    const std::optional<int> day = in.number(2);
    if (!day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    if (in.take(u'T') || in.take(u't') || in.take(u' ')) {
        const std::optional<int> h = in.number(2);
        if (!h || !in.take(u':'))
            return std::nullopt;
        const std::optional<int> m = in.number(2);
        if (!m)
            return std::nullopt;
        hour = *h;
        minute = *m;
        if (in.take(u':')) {
            const std::optional<int> s = in.number(2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (in.take(u'.') || in.take(u',')) {
                int digits = 0;
                int scaled = 0;
                while (in.digit()) {
                    if (++digits > 6)
                        return std::nullopt;
                    const int d = *in.number(1);
                    if (digits <= 3)
                        scaled = scaled * 10 + d;
                }
                if (digits == 0)
                    return std::nullopt;
                for (int i = digits; i < 3; ++i)
                    scaled *= 10;
                millisecond = scaled;
            }
        }
    }
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid())
        return std::nullopt;

    if (in.atEnd())
        return IsoDateTimeFields{date, time, std::nullopt};

    int offsetSeconds = 0;
    if (in.take(u'Z') || in.take(u'z')) {
        offsetSeconds = 0;
    } else {
        const QChar sign = in.peek();
        if (!in.take(u'+') && !in.take(u'-'))
            return std::nullopt;
        const std::optional<int> oh = in.number(2);
        if (!oh)
            return std::nullopt;
        int om = 0;
        if (!in.atEnd()) {
            in.take(u':');
            const std::optional<int> m = in.number(2);
            if (!m)
                return std::nullopt;
            om = *m;
        }
        if (*oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = (*oh * 60 + om) * 60 * (sign == u'-' ? -1 : 1);
    }
    if (!in.atEnd())
        return std::nullopt;
    return IsoDateTimeFields{date, time, offsetSeconds};
}

std::optional<QDateTime> parseIsoDateTime(QStringView text) {
    const std::optional<IsoDateTimeFields> fields = readIsoDateTimeFields(text);
    if (!fields)
        return std::nullopt;
    if (!fields->offsetSeconds)
        return QDateTime(fields->date, fields->time, Qt::LocalTime);
    const QDateTime utc =
        QDateTime(fields->date, fields->time, Qt::UTC).addSecs(-*fields->offsetSeconds);
    return utc.toLocalTime();
}

} // namespace pelto::platform
