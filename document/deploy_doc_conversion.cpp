// "Data Conversion...": the conversion dialog on the document's wave
// processing parameters, analog-input scaling, reading switches and plan;
// nothing comes back.
#include "document/data_conversion.h"
#include "document/deploy_doc.h"

void CDeployDoc::OnDataConversion()
{
    DataConversionModel model(Files(), Frame(), Switches().m_bZezoZurcessing != 0, Switches().m_bExpert != 0);
    model.m_checksumControl = 1;
    model.m_procPar = m_procPar;
    model.m_analog1 = &m_analog[0];
    model.m_analog2 = &m_analog[1];
    const CCmdLineInfo& sw = Switches();
    model.m_prod = sw.m_bProduction != 0;
    model.m_dvl = sw.m_bSwitchDvl != 0;
    model.m_tr731 = sw.m_bSwitchTr731 != 0;
    model.m_fourBeams = sw.m_bSwitchB4 != 0;
    model.m_defaultPlan = &m_config;
    model.m_dialogs = &Dialogs();
    model.m_opener = &Opener();
    model.m_editAnalogInputs = [this] { OnAnalogInputs(); };
    Dialogs().RunDataConversion(model);
}
