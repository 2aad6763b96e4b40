// The Qt program's file dialogs and modal dialogs for the document.
#pragma once

#include <QPointer>
#include <QWidget>

#include "document/doc_seams.h"

// Each call opens one modal dialog over the parent. OpenFile and SaveFile return false when the
// user cancels and leave path as it was; BrowseForFolder has no such flag and answers with a
// folder either way.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    bool OpenFile(const std::string& title, const std::string& filter, const std::string& initialPath,
                  std::string& path) override;
    bool SaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt,
                  const std::string& initialPath, std::string& path) override;
    std::string BrowseForFolder(const std::string& title, const std::string& initialFolder) override;

private:
    // Not owned, and a plain pointer that is not cleared when the widget goes, so the widget must
    // outlive this object.
    QWidget* parent_;
};

// Runs the document's dialogs, with the members spread over several source files as the notes
// between them say. The usual pattern is to fill a dialog from the model, run it, and copy the
// fields back only on OK, so that after Cancel the document still has its old values.
class QtDialogHost final : public DialogHost {
public:
    explicit QtDialogHost(QWidget* parent) : parent_(parent) {}
    DialogResult RunAbout(const AboutModel& model) override;
    DialogResult ChooseFont(LogFont& font) override;
    // qt_seams_plan.cpp
    DialogResult RunPlanning(PlanningModel& model) override;
    DialogResult RunSetClock(SetClockModel& model) override;
    // qt_seams_conn.cpp
    DialogResult RunDiskFiles(DiskFilesModel& model) override;
    DialogResult RunComm(CommModel& model) override;
    // qt_seams_calib.cpp
    DialogResult RunCompassCalib(CalibrationModel& model) override;
    // The calibration dialogs share one model type and each takes only the fields it needs: this
    // one reads showSave but not expert, which only the compass dialog reads. Nothing is copied
    // back into the model when they end.
    DialogResult RunMagnetometerCalib(CalibrationModel& model) override;
    // The only one of the calibration dialogs to be given the model's production value.
    DialogResult RunPressureCalib(CalibrationModel& model) override;
    DialogResult RunTemperatureCalib(CalibrationModel& model) override;
    // Takes no model: the answer itself is all that the caller gets.
    DialogResult RunZeroPressure() override;
    // qt_seams_term.cpp
    DialogResult RunTerminal(TerminalModel& model) override;
    DialogResult RunCtSensor(CtSensorModel& model) override;
    // qt_seams_playback.cpp
    DialogResult RunPlayback(PlaybackModel& model) override;
    DialogResult RunFileMark(FileMarkModel& model) override;
    DialogResult RunFilter(FilterModel& model) override;
    DialogResult RunMounting(MountingModel& model) override;
    // Returns bool instead of a DialogResult, as this is about a window that can stay open after
    // the call. The window is tracked in dataRecord_, a QPointer, which turns null by itself when
    // the window is deleted.
    bool OpenDataRecord(CDeployDoc& doc, const std::string& path) override;
    void ActivateDataRecord() override;
    // qt_seams_other.cpp
    DialogResult RunAuxDevices(AuxDevicesModel& model) override;
    DialogResult RunAnalogInputs(AnalogInputsModel& model) override;
    // qt_seams_deploy.cpp
    DialogResult RunDeployment(DeploymentModel& model) override;
    DialogResult RunConfirm(ConfirmModel& model) override;
    DialogResult RunStartSdi12(Sdi12Model& model) override;
    // qt_seams_checks.cpp
    DialogResult RunStartRec(StartRecModel& model) override;
    // qt_seams_recorder.cpp
    DialogResult RunDataRetrieval(DataRetrievalModel& model) override;
    DialogResult RunSdCard(SdCardModel& model) override;
    // qt_seams_conversion.cpp
    DialogResult RunDataConversion(DataConversionModel& model) override;
    DialogResult RunCustomConvert(CustomConvertModel& model) override;
    // qt_seams_brinemar.cpp
    DialogResult RunBrinemarDeployment(BrinemarDeploymentModel& model) override;
    DialogResult RunConfirmKw(ConfirmKwModel& model) override;
    // qt_seams_modem_ulk.cpp
    DialogResult RunModem(ModemModel& model) override;
    DialogResult RunUlkProcessing(UlkProcessingModel& model) override;
    // qt_seams_waveproc.cpp
    bool OpenZezoZurcessing(CDeployDoc& doc, const WaveProcessingModel& model) override;
    void ActivateZezoZurcessing() override;

private:
    // Not owned. ChooseFont allows for null and then starts from the default font.
    QWidget* parent_;
    // The open data-record window (null when none).
    QPointer<QWidget> dataRecord_;
    // The open wave-processing window (null when none).
    QPointer<QWidget> waveProcessing_;
};
