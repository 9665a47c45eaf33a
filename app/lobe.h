// (placeholder: declarations to come)
#pragma once
