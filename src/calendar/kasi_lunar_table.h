#pragma once
// The Korean lunar calendar as KASI publishes it, one row per lunar month in calendar order.
// The rows are generated at build time from data/kasi-lunar-months.txt.
#include <QtGlobal>

#include <span>

namespace kelda::solarlunar {

struct KasiMonthRow {
    qint16 lunarYear;
    qint8 lunarMonth;
    bool leap;
    qint16 solarYear; // first day of the month
    qint8 solarMonth;
    qint8 solarDay;
    qint8 length;     // 29 or 30
};

std::span<const KasiMonthRow> kasiMonthRows();

} // namespace kelda::solarlunar
