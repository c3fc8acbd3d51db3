#pragma once
// The repair of the Orientation tag in what the hosted controls save as TIFF
// (ImageEngine::SaveToFile, SaveToMemory): the tag is set to top-left, so
// that other programs show the page the way it was scanned.

#include <cstddef>
#include <cstdint>

// Sets the Orientation tag of a little-endian TIFF buffer to top-left (1),
// in the first directory of the chain that holds it. 0 tag set; 1 buffer too
// short or tag not within it; 2 not a little-endian TIFF, an empty
// directory, a tag that is not one SHORT, or a directory chain that runs in
// a circle; 3 the chain ends without the tag. Nothing else is changed.
int ResetTiffOrientation(std::uint8_t* buffer, std::size_t length);
