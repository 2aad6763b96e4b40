// Texts that validation shows in a message box at once. A recalculation
// repeats its derivation and validation until the plan settles, and a rule
// that shows a text can fire on more than one of those passes (or twice in
// one); the user sees each text once per recalculation. Internal to the
// planning model.
#pragma once

#include <string>
#include <vector>

namespace plannotice {

// While one lives on a thread, every text is shown at most once on that
// thread. An inner one (a recalculation inside another) joins the outer.
class OncePerRecalculation {
public:
    OncePerRecalculation();
    ~OncePerRecalculation();
    OncePerRecalculation(const OncePerRecalculation&) = delete;
    OncePerRecalculation& operator=(const OncePerRecalculation&) = delete;

private:
    std::vector<std::string> shown_;
    std::vector<std::string>* previous_;
};

// True when text is to be shown now: always outside a recalculation, the
// first time within one. Counts it as shown.
bool FirstShowing(const std::string& text);

}  // namespace plannotice
