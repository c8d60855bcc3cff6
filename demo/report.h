// The report of `vop-demo check`: what a scene (or a project file's graph)
// holds, and for every operator the operands its code reads, those it has
// and those it lacks.
#ifndef DEMO_REPORT_H
#define DEMO_REPORT_H

#include <ostream>

#include "framework/kel_framework.h"
#include "scene.h"

namespace demo {

void PrintSceneReport(std::ostream& out, const vop_host::Scene& scene);
void PrintGraphReport(std::ostream& out, const Kel_Framework& framework, const std::string& source);

}  // namespace demo

#endif  // DEMO_REPORT_H
