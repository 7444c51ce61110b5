#pragma once

#include <cstdint>

// The fixed texts of the online services that face the outside: the store pages of the seven app
// stores the game may be sold through (stores 0 to 6, each named only by its number), the script
// functions and texts of the web game portal's host page, and the capture upload's address, form
// and converter. Kept in one place so that code, tests and scenes agree on them.
namespace Game::OnlineNames
{

// --- Store pages ---

inline constexpr int32_t kStorePageStoreCount = 7;
// Each store's rating page and product page, followed directly by the game's (escaped) id. The two
// are one page except in stores 2 and 3.
inline constexpr const char* kRatePagePrefixes[kStorePageStoreCount] = {
    "https://store0.mirel.example/rate/",   "https://store1.mirel.example/rate/",
    "https://store2.mirel.example/review/", "https://store3.mirel.example/review/",
    "https://store4.mirel.example/rate/",   "https://store5.mirel.example/rate/product/",
    "https://store6.mirel.example/rate/",
};
inline constexpr const char* kProductPagePrefixes[kStorePageStoreCount] = {
    "https://store0.mirel.example/rate/",    "https://store1.mirel.example/rate/",
    "https://store2.mirel.example/product/", "https://store3.mirel.example/product/",
    "https://store4.mirel.example/rate/",    "https://store5.mirel.example/rate/product/",
    "https://store6.mirel.example/rate/",
};
// Store 5 sells under a ten-character product id or under a bundle identifier, which holds the
// marker; the bundle form has its own pages.
inline constexpr const char* kStore5BundleMarker = ".";
inline constexpr const char* kStore5BundleRatePrefix = "https://store5.mirel.example/rate/bundle/";
inline constexpr const char* kStore5BundleProductPrefix = "https://store5.mirel.example/rate/bundle/";
inline constexpr const char* kUnknownRateStoreWarning = "StorePageLinks: no rating page for the store ";
inline constexpr const char* kUnknownProductStoreWarning = "StorePageLinks: no product page for the store ";

// --- The web game portal ---

// The object the portal's answers are sent to by name; the host page's script learns it from the
// initialisation script.
inline constexpr const char* kPortalObjectName = "WebPortalApi";
inline constexpr const char* kPortalInitScript = "mirelPortal.init('WebPortalApi')";
// The page's functions, each answering to the receiver named by its argument; those without an
// argument are whole calls.
inline constexpr const char* kPortalGuestFunction = "mirelPortal.isGuest";
inline constexpr const char* kPortalGuestReceiver = "SetGuest";
inline constexpr const char* kPortalUserNameFunction = "mirelPortal.getUserName";
inline constexpr const char* kPortalUserNameReceiver = "OnUserName";
inline constexpr const char* kPortalUserIdFunction = "mirelPortal.getUserId";
inline constexpr const char* kPortalUserIdReceiver = "OnUserId";
inline constexpr const char* kPortalItemsFunction = "mirelPortal.getItems()";
inline constexpr const char* kPortalSecondItemsFunction = "mirelPortal.getSecondItems()";
inline constexpr const char* kPortalOpenFunction = "mirelPortal.open()";
// The scripts' templates: a function with its one text argument, a statistic with its name and
// value, a purchase with its item id. Texts are quoted as script string literals.
inline constexpr const char* kPortalCallOpen = "(";
inline constexpr const char* kPortalCallClose = ")";
inline constexpr const char* kPortalSubmitFunction = "mirelPortal.submitStatistic";
inline constexpr const char* kPortalPurchaseFunction = "mirelPortal.purchase";
// The player id until the portal tells another.
inline constexpr const char* kPortalInitialUserId = "guest";
inline constexpr const char* kPortalStartLine = "WebPortalApi: starting";
inline constexpr const char* kPortalReadyLine = "WebPortalApi: ready";
inline constexpr const char* kPortalUserInfoLine = "WebPortalApi: user info received";
inline constexpr const char* kPortalPurchaseLine = "WebPortalApi: purchasing ";
inline constexpr const char* kPortalBadUserInfo = "WebPortalApi: user info refused: ";

// --- Captured movies ---

// The upload: its address, the form's fields in the order they are added, and the file's part.
inline constexpr const char* kCaptureUploadAddress = "https://captures.mirel.example/upload";
inline constexpr const char* kCaptureIdField = "id";
// The random id's characters, five drawn for each upload.
inline constexpr const char* kCaptureIdAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr int32_t kCaptureIdLength = 5;
inline constexpr const char* kCaptureTextFields[3][2] = {
    {"title", "Bridge run"}, {"tags", "bridge,vehicle"}, {"description", "Captured in the game"}};
inline constexpr const char* kCaptureQualityField = "quality";
inline constexpr int32_t kCaptureQualityValue = 200;
inline constexpr const char* kCaptureSourceField = "source";
inline constexpr const char* kCaptureSourceValue = "mirel-player";
inline constexpr const char* kCaptureTypeField = "type";
inline constexpr const char* kCaptureMediaType = "video/mp4";
inline constexpr const char* kCaptureFileField = "file";
inline constexpr const char* kCaptureUploadedLine = "CaptureUploader: uploaded; the answer's headers:";
inline constexpr const char* kCaptureHeaderSeparator = ": ";
// The path logger's texts; backslashes of a path written on another system read as slashes.
inline constexpr const char* kCapturePathLead = "CapturePathLogger: ";
inline constexpr const char* kCapturePathEnd = " (captured movie)";
inline constexpr const char* kCapturePathReplaced = "\\";
inline constexpr const char* kCapturePathReplacement = "/";
// The converter: its program and the arguments around the movie's path; the index picks one part
// of the movie, the mode a quality with its own output name.
inline constexpr const char* kConverterProgram = "mirel-capture-convert";
inline constexpr const char* kConverterOverwrite = "--overwrite";
inline constexpr const char* kConverterPartOption = "--part";
inline constexpr const char* kConverterInputOption = "--input";
inline constexpr const char* kConverterModeOptions[3] = {"--quality=low", "--quality=medium", "--quality=high"};
inline constexpr const char* kConverterOutputFolder = "/Converted";
inline constexpr const char* kConverterModeSuffixes[3] = {"_low", "_medium", "_high"};
inline constexpr const char* kConverterPartSuffix = "_part";
inline constexpr const char* kConverterOutputExtension = ".mp4";
inline constexpr const char* kConverterReportOption = "--report";
inline constexpr const char* kConverterStartLine = "CaptureConverterLauncher: starting ";
inline constexpr const char* kConverterFailedLine = "CaptureConverterLauncher: could not start the converter: ";
// Opened once the converter runs: where the converted movies are shared.
inline constexpr const char* kConverterWebAddress = "https://captures.mirel.example/converted";

// --- Option labels ---

// The first label of every selection list (nothing chosen); the filler that keeps repeated names
// apart (the second entry of a name gets one, the third two, and so on); the label of an item that
// is not available.
inline constexpr const char* kOptionFirstLabel = "(none)";
inline constexpr const char* kOptionLabelFiller = " ";
inline constexpr const char* kUnavailableItemLabel = "(unavailable)";

// --- Theme colours ---

// The name the colour setters ask their theme by, and the entry they read until given another key.
inline constexpr const char* kColorThemeDependencyName = "ColorTheme";
inline constexpr const char* kDefaultThemeColorKey = "Default";

} // namespace Game::OnlineNames
