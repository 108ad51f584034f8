// The theme tune: a heroic call in B-flat major on the speaker's square wave.
// The phrase climbs by turns from the home note through its third to its
// fifth; legato joins the notes, so a repeated note is parted by a short rest.
#include "screens/tunes.h"

// A run of thirty-seconds up to the home note held for a half, two turns
// climbing to the fifth, held for a whole note.
const std::string_view themeOpening = "T200MLO2L32FGAL2B-L8AB-O3L4DL8CDE-CL2DP32L32CDE-L1F";

// Down by turns to the dominant, and the opening run again to the home note.
const std::string_view themeAnswer = "O3L8E-FDE-L2CO2L8B-AGAL2FP32L32FGAL1B-";

// Driving eighths in G minor, its raised leading note and a chromatic climb to
// the dominant, D, where the first half stops.
const std::string_view themeMiddle = "O2L8GAB-AGF#E-F#B-O3CDE-DCO2B-AGF#GG#AB-O3C#DL6E-DC#L2D";

// The opening phrase, then a sequence down from the sixth and a triplet fall
// onto the dominant.
const std::string_view themeReturn =
    "O2L32FGAL2B-L8AB-O3L4DL8CDE-CL2DP32L32CDE-L2FL8GFE-DL2E-L8FE-DCL2DP32L6DCO2B-O3L2CL1F";

// A climb through the octave, a triplet to the high home note and the chord
// held out.
const std::string_view themeEnding = "O2L8B-AG#AB-O3CDE-FGFE-DC#DE-L6FGAL2B-FL1DP32L32FGAL1B-";
