#ifndef ONDELIS_RESOURCE_IDS_H
#define ONDELIS_RESOURCE_IDS_H

/* Shared by the resource script and the C++ code, so plain defines only. */

#define IDS_DESCRIPTION 1 /* the saver's name in the display control panel */
#define IDS_SETTINGS_FILE 1001
#define IDS_SETTINGS_SECTION 1007

#define IDI_SAVER 100

#define IDD_CONFIG 2003

#define IDC_LOGARITHM 3002
#define IDC_GRADATION 3003
#define IDC_ABERRATION 3004
#define IDC_ILLUSTRATION 3005
#define IDC_ENLARGE 3006
#define IDC_LINEAR 3007
#define IDC_STANDARD 3008
#define IDC_DEFOCUS 3009
#define IDC_EXACT_OPTICS 3010
#define IDC_ABOUT 3015

#endif
