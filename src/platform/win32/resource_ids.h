#pragma once

// The ids of the program's own resources, shared by the resource script
// (read by windres, so plain preprocessor definitions) and the code.
#define IDI_KESTRELBAY 1
