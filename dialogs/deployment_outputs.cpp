/*
 * Works out the three output boxes' values and enabled states, changing the caller's struct in
 * place.
 */
#include "dialogs/deployment_outputs.h"

DeploymentOutputsEnabled DeploymentOutputRules::Update(DeploymentOutputs& o) const
{
    DeploymentOutputsEnabled e;
    if (o.tellTale || o.modem) {
        e.serial = false;
        o.serial = true;
    } else if (o.serialAllowed || textVariant_) {
        // Without serialAllowed the picker variant does not get here and keeps the serial value it
        // had.
        o.serial = false;
    }
    e.tellTale = o.tellTaleAllowed;
    e.modem = o.modemAllowed;
    if (!o.serialAllowed)
        e.serial = false;
    return e;
}

DeploymentOutputsEnabled DeploymentOutputRules::ClickTellTale(DeploymentOutputs& o) const
{
    if (o.tellTale)
        o.modem = false;
    return Update(o);
}

DeploymentOutputsEnabled DeploymentOutputRules::ClickModem(DeploymentOutputs& o) const
{
    if (o.modem)
        o.tellTale = false;
    return Update(o);
}
