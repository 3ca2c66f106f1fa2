#pragma once
// The download screens: "menuUtilDown" (the update utility), "menuZipcodeDown" (the
// postal-code table), "helpDownload" (the help file), "autoUpdate" (the update check at start,
// which returns at once and asks only when the server has a newer version) and "dspWeb" (the
// web page dialog, with args "url", "data" and "header").
namespace kelda::ui {

void registerDownloadsScreens();

} // namespace kelda::ui
