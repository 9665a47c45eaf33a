#error "a consumer's own io/bitmap.h was picked up inside Tavrel's headers"
