// Number conventions and tolerant number reading.
#pragma once

#include <string>

namespace tavrel {

// (declarations of this family; the conventions, the plain and permissive
// forms and the writers are added by its implementation)
int GetIntFromStr(const std::string& str);
double GetDoubleFromStr(const std::string& str);

}  // namespace tavrel
