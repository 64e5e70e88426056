// The device section of pld.opt for the optimizer passes.
#include "optimizer/open_opt.h"

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/read_file.h"

// Finds the device's section in pld.opt and takes the pin and node counts from it; on success the
// file stays open, so that option reading goes on from there until CloseOPT.
int OpenOPT(int makeRecords, int banner, std::string& optionWord) {
    MESSAGE::Trace("OpenOPT");
    optionWord.clear();
    if (banner) {
        MESSAGE::Message(MSG_REPORT, 3);
        MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
        MESSAGE::Message(MSG_REPORT, 10, MESSAGE::GetTime());
        MESSAGE::Message(MSG_REPORT, 7);
    }
    std::string path = ReadFile::FindDataPath(DeviceOptionsFileName) + DeviceOptionsFileName;
    if (ReadFile::Open(path.c_str(), 0) == 0) return 0;
    ReadFile::CheckRevision(path.c_str());
    int pins = 0, nodes = 0;
    if (!FindDeviceSection(DeviceName.c_str(), &pins, &nodes)) {
        MESSAGE::Message(MSG_ERROR, 30, DeviceName.c_str());
        // A failed search closes the file here, so CloseOPT is owed only after a return of 1.
        ReadFile::Close();
        return 0;
    }
    PinCount = pins;
    MaxPinNode = pins + nodes;
    // Pins and nodes count from 1: 20 pins and 4 nodes give 25 entries, 0 to 24.
    size_t size = static_cast<size_t>(MaxPinNode) + 1;
    if (makeRecords || PinNodeSRP.empty()) PinNodeSRP.assign(size, nullptr);
    // Comment lines ('"') are passed over; a '$' word is the next section.
    std::string word;
    if (FirstOptionWord(word)) optionWord = word;
    return 1;
}

void CloseOPT() { ReadFile::Close(); }
