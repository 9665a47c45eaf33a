#error "a consumer's own containers/containers.h was picked up inside Tavrel's headers"
