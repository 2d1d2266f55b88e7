/*
 * Picks at each call who creates the spreadsheet and word processor objects: the installed server
 * or the file-building default.
 */
#include "unAutomation.h"

#include "unAutomationExcel.h"
#include "unAutomationWord.h"

namespace {

// This layer's own programs: the workbook and the document files.
class TFileAutomationServer final : public TAutomationServer {
public:
    std::unique_ptr<TExcelApplication> CreateExcel() override { return CreateWorkbookExcel(); }
    std::unique_ptr<TWordApplication> CreateWord() override { return CreateDocumentWord(); }
};

// Must point to a live server until replaced or set to null.
TAutomationServer* g_installedServer = nullptr;

} // namespace

TAutomationServer& AutomationServer()
{
    static TFileAutomationServer fileServer;
    // A reference kept across SetAutomationServer still names the former server.
    return g_installedServer ? *g_installedServer : fileServer;
}

void SetAutomationServer(TAutomationServer* server)
{
    g_installedServer = server;
}
