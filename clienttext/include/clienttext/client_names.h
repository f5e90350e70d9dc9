// The client's class names and captions that the kit looks for.
#pragma once

namespace clienttext::names {

inline constexpr char kFrameClass[] = "AOL Frame25";
inline constexpr char kFrameTitle[] = "America  Online";  // two blanks
inline constexpr char kMdiClass[] = "MDIClient";
inline constexpr char kWelcomeCaption[] = "Welcome, ";
inline constexpr char kImCaption[] = ">Instant Message From:";
inline constexpr char kImCaptionSpaced[] = "  Instant Message From:";
inline constexpr char kImTextClass[] = "RICHCNTL";
inline constexpr char kEditClass[] = "_AOL_Edit";
inline constexpr char kViewClass[] = "_AOL_View";
inline constexpr char kListboxClass[] = "_AOL_Listbox";
inline constexpr char kIconClass[] = "_AOL_Icon";
inline constexpr char kButtonClass[] = "_AOL_Button";
inline constexpr char kSendImCaption[] = "Send Instant Message";
inline constexpr char kSendImMenuText[] = "Send an Instant Message";
inline constexpr char kNoticeClass[] = "#32770";
inline constexpr char kNoticeTitle[] = "America Online";  // one blank
inline constexpr char kOkCaption[] = "OK";
inline constexpr char kPaletteClass[] = "_AOL_Palette";
inline constexpr char kIdlePromptTitle[] = "America Online Timer";
inline constexpr char kModalClass[] = "_AOL_Modal";
inline constexpr char kFavoritePlacesCaption[] = "Favorite Places";
inline constexpr char kFileTransferCaption[] = "File Transfer *";

}  // namespace clienttext::names
