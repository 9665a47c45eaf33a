// Tavrel: the public API of the image-analysis library. Include it as
// <tavrel/tavrel.h> and link the `Tavrel::tavrel` target.
#pragma once

#include "version.h"

#include "containers/containers.h"
#include "containers/conversions.h"

#include "io/bitmap.h"
#include "io/bmp.h"
#include "io/document.h"
#include "io/file_error.h"
#include "io/glow.h"
#include "io/numbers.h"
#include "io/raw.h"
#include "io/surface.h"
#include "io/text_file.h"
#include "io/tiff.h"

#include "datafiles/curves.h"
#include "datafiles/exports.h"

#include "intensity/histograms.h"
#include "intensity/transforms.h"

#include "morphology/erosion.h"
#include "morphology/extrema.h"
#include "morphology/gradient.h"
#include "morphology/reconstruction.h"
#include "morphology/volume_statistics.h"
#include "morphology/watershed.h"

#include "components/extreme_points.h"
#include "components/filters.h"
#include "components/labelling.h"
#include "components/measures.h"
#include "components/openings.h"
#include "components/perimeters.h"

#include "distance/euclidean.h"
#include "distance/geodesic.h"
#include "distance/grey_weighted.h"

#include "app/lobe.h"
#include "app/output.h"
#include "app/parameters.h"
#include "app/view.h"
