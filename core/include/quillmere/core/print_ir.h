#pragma once
// The print-ir JSON form of the model: one two-space-indented document.
#include <string>

namespace quillmere {

struct ApiModel;

// The whole model as indented JSON, without a final line feed.  Members that
// are absent, empty or false are left out; maps keep their own order, so the
// same model always gives the same bytes.
std::string write_api_model_json(const ApiModel& model);

}  // namespace quillmere
