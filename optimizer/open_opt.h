// The device section of pld.opt for the optimizer passes: the section of
// DeviceName, its pin and node counts and the signal-record table sized for
// them. The option lines that follow the section head are read by each
// pass's own option reader, from where OpenOPT leaves the file.
#pragma once

#include <string>

// Opens pld.opt, finds the section of DeviceName and takes PinCount and
// MaxPinNode from it. With makeRecords set PinNodeSRP is made with
// MaxPinNode + 1 empty entries; otherwise it is made only when none exists.
// With banner set the report gets the section head of the options. Returns
// 1 with the file open and optionWord holding the first option mark ("!")
// or empty when the section has no options; 0 when the device has no
// section (error 30) or pld.opt cannot be opened.
int OpenOPT(int makeRecords, int banner, std::string& optionWord);
// Closes pld.opt.
void CloseOPT();
