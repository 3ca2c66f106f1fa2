#include "text/format_float.h"

#include <QStringList>

#include <cmath>

namespace kelda {
namespace {

// Formats the absolute value with one section that holds no ';'.
QString formatSection(const QString& section, double value, bool negativeSign)
{
    // Find the placeholder run: from the first to the last '0', '#', ',' or '.'.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return section; // a literal-only section
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString pattern = section.mid(first, last - first + 1);

    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    int minInt = 0;
    bool seenZero = false;
    for (QChar c : intPart) {
        if (c == u'0')
            seenZero = true;
        if (seenZero && (c == u'0' || c == u'#'))
            ++minInt;
    }
    int minFrac = 0, maxFrac = 0;
    for (QChar c : fracPart) {
        if (c == u'0') {
            ++maxFrac;
            minFrac = maxFrac;
        } else if (c == u'#') {
            ++maxFrac;
        }
    }

    // Round half away from zero at the shown precision, as a cash register would.
    const double scale = std::pow(10.0, maxFrac);
    const double rounded = std::floor(std::fabs(value) * scale + 0.5 + 1e-9) / scale;
    QString digits = QString::number(rounded, 'f', maxFrac);
    QString whole = digits, frac;
    if (maxFrac > 0) {
        const qsizetype p = digits.indexOf(u'.');
        whole = digits.left(p);
        frac = digits.mid(p + 1);
        while (frac.size() > minFrac && frac.endsWith(u'0'))
            frac.chop(1);
    }
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (thousands) {
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    }
    QString out = prefix + (negativeSign ? QStringLiteral("-") : QString()) + whole;
    if (!frac.isEmpty())
        out += u'.' + frac;
    return out + suffix;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (std::isnan(value))
        return QString();
    const QStringList sections = format.split(u';');
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0.0, false);
    if (value < 0) {
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return formatSection(sections[1], value, false);
        const QString s = formatSection(sections[0], value, true);
        return s;
    }
    return formatSection(sections[0], value, false);
}

std::optional<double> ParseNumberText(const QString& text)
{
    QString s = text;
    s.remove(u',');
    s = s.trimmed();
    if (s.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double RoundWon(double value)
{
    // Six decimals settle what floating point left of a decimal product; beyond a billion won a
    // double no longer holds them, and the value is taken as it is.
    if (std::fabs(value) < 1e9)
        value = std::round(value * 1e6) / 1e6;
    return std::round(value);
}

QString NotNumberMessage(const QString& text)
{
    return QStringLiteral("'%1'은(는) 올바른 숫자가 아닙니다.").arg(text);
}

QString NotIntegerMessage(const QString& text)
{
    return QStringLiteral("'%1'은(는) 올바른 정수가 아닙니다.").arg(text);
}

} // namespace kelda
