#pragma once

#include "unAutomation.h"

#include <memory>

// This layer's "Word.Application": builds its document as a .docx file.
std::unique_ptr<TWordApplication> CreateDocumentWord();
