#pragma once

class TGlobal;

// The program's global data module for windows that need it (icons, help buttons, remembered
// state): made on first use over a settings file of its own in a temporary folder, and freed
// with the application.
TGlobal& ScreenshotGlobal();
