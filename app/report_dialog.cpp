/*
 * Shows the report request in a modal dialog and returns the edited request once it is accepted.
 * AskForReportOnScreen keeps a Context on its stack for the whole modal call; ReportProc fills the
 * controls from it and, on OK, reads them into a fresh request. Only a request in which
 * ReportRequestProblem finds nothing wrong is written back and closes the dialog. Dates cross
 * between picker and request as YYYY-MM-DD text.
 */
#include "app/report_dialog.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "app/resource.h"
#include "app/texts.h"
#include "platform/utf16_win32.h"

namespace q73::app {

namespace {

// Carries the initial request in and the accepted one out; a refused or cancelled entry never
// reaches it.
struct Context {
  ReportRequest request;
};

void SetText(HWND dialog, int id, std::string_view text) {
  SetDlgItemTextW(dialog, id, platform::Widen(text).c_str());
}

// YYYY-MM-DD into a date picker; a text that is no date leaves it at today.
void SetDate(HWND picker, const std::string& date) {
  SYSTEMTIME time{};
  unsigned year = 0, month = 0, day = 0;
  if (std::sscanf(date.c_str(), "%4u-%2u-%2u", &year, &month, &day) != 3) {
    return;
  }
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

// Empty when the picker reports no valid date.
std::string DateOf(HWND picker) {
  SYSTEMTIME time{};
  if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) {
    return {};
  }
  char text[16];
  // The remainders bound each number's width, so the text is at most 10 characters and its
  // terminator, within the 16. The zero padding matters too: ReportRequestProblem compares dates
  // as text, and 2024-03-07 must sort before 2024-10-01.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", time.wYear % 10000u, time.wMonth % 100u,
                time.wDay % 100u);
  return text;
}

void Fill(HWND dialog, const ReportRequest& request) {
  SetWindowTextW(dialog, platform::Widen(kReportDialogCaption).c_str());
  SetText(dialog, IDC_REPORT_LOT_LABEL, kReportLotLabel);
  SetText(dialog, IDC_REPORT_FROM_LABEL, kReportFromLabel);
  SetText(dialog, IDC_REPORT_TO_LABEL, kReportToLabel);
  SetText(dialog, IDC_REPORT_ALL_STATIONS, kReportAllStations);
  SetText(dialog, IDC_REPORT_HINT, kReportDialogHint);
  SetText(dialog, IDOK, kReportMake);
  SetText(dialog, IDCANCEL, kReportCancel);
  SetText(dialog, IDC_REPORT_LOT, request.lot);
  // A lot is a short code; a scanner's or a paste's run-on is cut rather than hidden.
  SendDlgItemMessageW(dialog, IDC_REPORT_LOT, EM_SETLIMITTEXT, 64, 0);
  SetDate(GetDlgItem(dialog, IDC_REPORT_FROM), request.from);
  SetDate(GetDlgItem(dialog, IDC_REPORT_TO), request.to);
  CheckDlgButton(dialog, IDC_REPORT_ALL_STATIONS,
                 request.allStations ? BST_CHECKED : BST_UNCHECKED);
}

ReportRequest Read(HWND dialog) {
  ReportRequest request;
  HWND lot = GetDlgItem(dialog, IDC_REPORT_LOT);
  const int length = GetWindowTextLengthW(lot);
  // GetWindowTextW also writes a terminating null and counts it in the size it is given: a lot of
  // 6 characters needs 7 here, and the resize below drops the null again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(lot, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  request.lot = platform::Narrow(text);
  request.from = DateOf(GetDlgItem(dialog, IDC_REPORT_FROM));
  request.to = DateOf(GetDlgItem(dialog, IDC_REPORT_TO));
  request.allStations = IsDlgButtonChecked(dialog, IDC_REPORT_ALL_STATIONS) == BST_CHECKED;
  return request;
}

INT_PTR CALLBACK ReportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it, which is why that case takes the context from lParam
  // and OK checks it first.
  auto* context = reinterpret_cast<Context*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Fill(dialog, reinterpret_cast<Context*>(lParam)->request);
      return TRUE;  // The focus on the lot, the first tab stop.
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && context != nullptr) {
        const ReportRequest request = Read(dialog);
        // Returning without EndDialog keeps the dialog open with the user's entries in place for
        // correction.
        if (const std::string problem = ReportRequestProblem(request); !problem.empty()) {
          MessageBoxW(dialog, platform::Widen(problem).c_str(),
                      platform::Widen(kReportDialogCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        context->request = request;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<ReportRequest> AskForReportOnScreen(HINSTANCE instance, HWND owner,
                                                  const ReportRequest& initial) {
  Context context{initial};
  // Cancelling and a dialog that could not be created both give something other than IDOK, so both
  // return nothing.
  if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PRODUCTION_REPORT), owner, ReportProc,
                      reinterpret_cast<LPARAM>(&context)) != IDOK) {
    return std::nullopt;
  }
  return context.request;
}

}  // namespace q73::app
