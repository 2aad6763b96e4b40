// The document the gallery's views show: a 20-cell 3-beam profile with its
// sensor record, a wave burst with its parameters and an instrument
// configuration.
#pragma once

class CDeployDoc;

namespace gallery {

void FillDemoDocument(CDeployDoc& doc);

}  // namespace gallery
