// Tavrel's version, as numbers for preprocessor tests and as text.
#pragma once

#define TAVREL_VERSION_MAJOR 0
#define TAVREL_VERSION_MINOR 2
#define TAVREL_VERSION_PATCH 0
#define TAVREL_VERSION_STRING "0.2.0"
// One number that grows with every release: major * 10000 + minor * 100 + patch.
#define TAVREL_VERSION (TAVREL_VERSION_MAJOR * 10000 + TAVREL_VERSION_MINOR * 100 + TAVREL_VERSION_PATCH)
