// The rules of the three output boxes of the deployment dialogs: TellTale and
// the acoustic modem exclude each other and both need the serial output,
// and a box whose output the plan does not allow stays disabled.
#pragma once

#include "document/doc_seams.h"

// Which of the three boxes can be used.
struct DeploymentOutputsEnabled {
    bool tellTale = true;
    bool modem = true;
    bool serial = true;
};

class DeploymentOutputRules {
public:
    // textVariant: the dialog with the start as text, which clears the
    // serial output whenever neither TellTale nor the modem is on.
    explicit DeploymentOutputRules(bool textVariant) : textVariant_(textVariant) {}

    // Forces the serial output on under TellTale or the modem, clears it
    // otherwise (when the person may change it, or always in the text
    // variant), and gives the boxes' enabled states.
    DeploymentOutputsEnabled Update(DeploymentOutputs& o) const;
    // A click on one of the two boxes clears the other one, then Update.
    DeploymentOutputsEnabled ClickTellTale(DeploymentOutputs& o) const;
    DeploymentOutputsEnabled ClickModem(DeploymentOutputs& o) const;

private:
    bool textVariant_;
};
