// The date and time texts, in local time.
#pragma once

void time_text(char out[9]);  // "hh:mm:ss"
void date_text(char out[9]);  // "mm/dd/yy"
