// Resource and control ids of Q73_Fit.exe, shared by the resource script and the code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_Q73_FIT_DIALOG 102
#define IDD_PARAMETER_REVIEW 103
#define IDR_MAINFRAME 128
#define IDR_MENU_MAIN 130

#define IDC_BURN 1000
#define IDC_MESSAGE_LOG 1001
#define IDC_HEX_PATH 1002
#define IDC_BROWSE 1003
#define IDC_REVIEW_FACTS 1010
#define IDC_REVIEW_GRID 1011
#define IDC_REVIEW_NOTE 1012
#define IDC_SERIAL 1020

#define ID_IMPORT_PARAMETER_TEXT 32778
#define ID_OPEN_BURN_RECORD 32779
#define ID_REVIEW_PARAMETERS 32780
#define ID_APP_EXIT 57665

#define IDM_ABOUTBOX 0x0010
