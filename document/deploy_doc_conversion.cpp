// "Data Conversion...": the conversion dialog on the document's wave
// processing parameters and analog-input scaling; nothing comes back.
#include "document/data_conversion.h"
#include "document/deploy_doc.h"

void CDeployDoc::OnDataConversion()
{
    DataConversionModel model(Files(), Frame(), Switches().m_bZezoZurcessing != 0, Switches().m_bExpert != 0);
    model.m_checksumControl = 1;
    model.m_procPar = m_procPar;
    model.m_analog1 = &m_analog[0];
    model.m_analog2 = &m_analog[1];
    model.m_dialogs = &Dialogs();
    model.m_editAnalogInputs = [this] { OnAnalogInputs(); };
    Dialogs().RunDataConversion(model);
}
