#include "app/review_dialog.h"

#include <commctrl.h>

#include <optional>
#include <string>
#include <utility>

#include "app/resource.h"
#include "app/texts.h"
#include "platform/utf16_win32.h"

namespace q73::app {

namespace {

constexpr int kValuesPerRow = 16;
constexpr int kRowsPerMemory = conversion::kMemoryBytes / kValuesPerRow;
constexpr int kFirstValueColumn = 2;  // After the memory's name and the row's address.
constexpr COLORREF kDiffers = RGB(200, 0, 0);
// Backgrounds of their own: a value its import could not read as a byte, and a value this
// file would change in the device.
constexpr COLORREF kOddValue = RGB(255, 214, 160);
constexpr COLORREF kChangesDevice = RGB(190, 220, 255);

struct Context {
  const ParameterReview* review;
};

void AddColumn(HWND grid, int index, const std::wstring& title, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  column.fmt = index < kFirstValueColumn ? LVCFMT_LEFT : LVCFMT_RIGHT;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(title.c_str());
  column.iSubItem = index;
  SendMessageW(grid, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void SetCell(HWND grid, int row, int column, const std::wstring& text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(grid, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

void Fill(HWND dialog, const ParameterReview& review) {
  SetWindowTextW(dialog, platform::Widen(std::string(kReviewCaption) + review.title).c_str());
  std::string facts;
  for (const std::string& line : review.facts) {
    if (!facts.empty()) {
      facts += "\r\n";
    }
    facts += line;
  }
  SetDlgItemTextW(dialog, IDC_REVIEW_FACTS, platform::Widen(facts).c_str());

  HWND grid = GetDlgItem(dialog, IDC_REVIEW_GRID);
  SendMessageW(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // Widths in dialog units, so that the grid fits the dialog at any font size: the name, the
  // address and 16 values of up to three digits.
  auto width = [dialog](LONG dialogUnits) {
    RECT units{0, 0, dialogUnits, 0};
    MapDialogRect(dialog, &units);
    return static_cast<int>(units.right);
  };
  const int valueWidth = width(19);
  AddColumn(grid, 0, platform::Widen(kReviewMemory), width(28));
  AddColumn(grid, 1, platform::Widen(kReviewAddress), width(32));
  for (int column = 0; column < kValuesPerRow; ++column) {
    AddColumn(grid, kFirstValueColumn + column, std::to_wstring(column), valueWidth);
  }
  for (int memory = 0; memory < conversion::kSectionCount; ++memory) {
    for (int row = 0; row < kRowsPerMemory; ++row) {
      const int line = memory * kRowsPerMemory + row;
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = line;
      std::wstring name = row == 0 ? platform::Widen(conversion::MemoryName(memory)) : L"";
      item.pszText = name.data();
      SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      wchar_t address[16];
      wsprintfW(address, L"0x%04X", conversion::MemoryAddress(memory) + row * kValuesPerRow);
      SetCell(grid, line, 1, address);
      for (int column = 0; column < kValuesPerRow; ++column) {
        const auto& value = review.memories[static_cast<size_t>(memory)]
                                           [static_cast<size_t>(row * kValuesPerRow + column)];
        SetCell(grid, line, kFirstValueColumn + column, value ? std::to_wstring(*value) : L"-");
      }
    }
  }
}

// The memory and the index of the value in a line of the grid and a column of it; nothing for
// the memory's name, the row's address and anything beside the grid.
std::optional<std::pair<size_t, size_t>> CellAt(int line, int subItem) {
  const int column = subItem - kFirstValueColumn;
  const int memory = line / kRowsPerMemory;
  if (line < 0 || column < 0 || column >= kValuesPerRow || memory >= conversion::kSectionCount) {
    return std::nullopt;
  }
  const int index = (line % kRowsPerMemory) * kValuesPerRow + column;
  return std::pair{static_cast<size_t>(memory), static_cast<size_t>(index)};
}

// The grid's cells: a value that differs from the template in red.
LRESULT DrawCell(const ParameterReview& review, NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      // A clicked row keeps its colours: the selection's would hide the marks, and the line
      // below the grid names the value clicked.
      draw->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      draw->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
      draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
      draw->clrTextBk = GetSysColor(COLOR_WINDOW);
      if (const auto cell = CellAt(static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem)) {
        const auto [m, i] = *cell;
        if (review.differsFromTemplate[m][i]) {
          draw->clrText = kDiffers;
        }
        if (review.changesDevice[m][i]) {
          draw->clrTextBk = kChangesDevice;
        }
        if (review.oddValue[m][i]) {
          draw->clrTextBk = kOddValue;
        }
      }
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// A click on a value: what its marks mean, in the line below the grid.
void ShowNote(HWND dialog, const ParameterReview& review, const NMITEMACTIVATE* click) {
  LVHITTESTINFO hit{};
  hit.pt = click->ptAction;
  SendMessageW(click->hdr.hwndFrom, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  std::string note;
  if (const auto cell = CellAt(hit.iItem, hit.iSubItem)) {
    const auto [memory, index] = *cell;
    note = conversion::MemoryName(static_cast<int>(memory)) + "[" + std::to_string(index) + "] " +
           review.notes[memory][index];
  }
  SetDlgItemTextW(dialog, IDC_REVIEW_NOTE, platform::Widen(note).c_str());
}

INT_PTR CALLBACK ReviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Fill(dialog, *reinterpret_cast<Context*>(lParam)->review);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<NMHDR*>(lParam);
      const auto* context = reinterpret_cast<Context*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (context != nullptr && header->idFrom == IDC_REVIEW_GRID &&
          header->code == NM_CUSTOMDRAW) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT,
                          DrawCell(*context->review, reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)));
        return TRUE;
      }
      if (context != nullptr && header->idFrom == IDC_REVIEW_GRID && header->code == NM_CLICK) {
        ShowNote(dialog, *context->review, reinterpret_cast<NMITEMACTIVATE*>(lParam));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowParameterReview(HINSTANCE instance, HWND owner, const ParameterReview& review) {
  Context context{&review};
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PARAMETER_REVIEW), owner, ReviewProc,
                  reinterpret_cast<LPARAM>(&context));
}

}  // namespace q73::app
