// A page's grid asks for its rows as soon as the page is ready, while its WebSocket is still
// opening; the page-loaded event that follows shows the form again and may read the grid's data
// again.  The rows are answered once that event has run, so the browser loads them once and
// fresh; a page that never sends the event still gets them once the server's wait runs out.

#include "RowsTable.h"
#include "ServerFixture.h"

#include "data/TestDatabase.h"

#include "data/Connection.h"
#include "data/DB.h"
#include "data/DBGrids.h"
#include "data/Query.h"
#include "runtime/Json.h"

#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <string>

using namespace servertest;

namespace {

constexpr int TableRows = 10;
// The rows the form shows: set by the test before the form shows itself.
std::atomic<int> ShownRows = 0;
std::filesystem::path GridDatabase;

// A grid over a table of an embedded database; showing the form (as the page-loaded event does)
// reads the table again, as many rows as the test asks for.
class TGridLoadForm : public TTestForm {
  DUO_CLASS(TGridLoadForm, TTestForm)

public:
  explicit TGridLoadForm(TComponent* AOwner) : TTestForm(AOwner) {
    SetFormName("fGridLoad");
    Connection = ConnectRows(this, GridDatabase);
    Rows = new TQuery(this);
    Rows->SetConnection(Connection);
    ReadRows();
    Source = new TDataSource(this);
    Source->SetDataSet(Rows);
    dbgRows = Make<TDBGrid>("dbgRows");
    for (const char* field : {"ID", "NAME"})
      dbgRows->GetColumns().Add().SetFieldName(field);
    dbgRows->SetDataSource(Source);
    OnShow = [this](TObject*) { ReadRows(); };
  }

  void ExportDuo() override {
    SetTitle("Grid form");
    ExportDuoAllControls();
  }

  void ReadRows() {
    Rows->Close();
    Rows->GetSQL().SetText("SELECT ID, NAME FROM ROWS_ WHERE ID <= " +
                           std::to_string(ShownRows.load()) + " ORDER BY ID");
    Rows->Open();
  }

  TConnection* Connection;
  TQuery* Rows;
  TDataSource* Source;
  TDBGrid* dbgRows;
};

const TClassInfo& TGridLoadForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGridLoadForm>("TGridLoadForm").Creatable().Build();
  return info;
}

class GridPageLoadTest : public ServerTest {
protected:
  GridPageLoadTest() {
    GridDatabase = Database.Path() / "grid.fdb";
    CreateRowsDatabase(GridDatabase, TableRows);
    Manager.SetPrimaryFormClass(&TGridLoadForm::StaticClass());
  }
  // The forms, with their attachments, go before the database's folder.
  ~GridPageLoadTest() override { Server.Shutdown(); }

  // The grid's rows as the page asks for them: how many, or -1 for anything but a JSON array.
  int AskRows(const TPageInfo& APage) {
    std::smatch match;
    if (!std::regex_search(APage.Body, match, std::regex("'(rest/json/jqgrid/get\\?[^']*)'")))
      return -1;
    const std::string answer = Get("/" + match[1].str(), "", std::chrono::seconds(60));
    const size_t body = answer.find("\r\n\r\n");
    if (body == std::string::npos)
      return -1;
    const TJSON rows = TJSON::parse(answer.substr(body + 4), nullptr, false);
    return rows.is_array() ? static_cast<int>(rows.size()) : -1;
  }

  // Sends the page-loaded event; what the server pushed up to its unlock.
  static std::string PageLoaded(TClient& ASocket, const TPageInfo& APage) {
    ASocket.SendText(EventMessage(APage, APage.FormUUID, "AfterPageLoad", "", true));
    std::string pushed;
    while (pushed.find("UnLockThreadClient();") == std::string::npos) {
      const auto frame = ASocket.ReadFrame();
      if (!frame)
        return pushed + "(no unlock)";
      if (frame->first == 0x81)
        pushed += frame->second + "\n";
    }
    return pushed;
  }

  testdb::TTempFolder Database;
};

// The grid told to load its rows again (the editable switch reloads them in the browser only).
const std::string ReloadPush = "reloadGrid\\\", { fromServer: true";

TEST_F(GridPageLoadTest, RowsAskedBeforeThePageLoadedEventAreAnsweredAfterItOnceAndFresh) {
  const struct {
    const char* What;
    bool RowsFirst;
  } cases[] = {{"rows asked before the event", true}, {"rows asked after the event", false}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.What);
    Server.Limits().PageLoadedWait = std::chrono::minutes(1);
    ShownRows = 3;
    const TPageInfo page = OpenPage();
    TClient socket(Port);
    ASSERT_TRUE(socket.Handshake(SocketPath(page)));
    std::future<int> rows;
    if (entry.RowsFirst) {
      rows = std::async(std::launch::async, [&] { return AskRows(page); });
      // Held by the server: no answer comes while the event has not been sent.
      EXPECT_EQ(rows.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    }
    // The event shows the form, which reads other rows; the page has not been given any yet, so
    // nothing tells it to load them again.
    ShownRows = 7;
    const std::string unlock = PageLoaded(socket, page);
    EXPECT_EQ(unlock.find(ReloadPush), std::string::npos) << unlock;
    if (!entry.RowsFirst)
      rows = std::async(std::launch::async, [&] { return AskRows(page); });
    EXPECT_EQ(rows.get(), 7);
  }
}

TEST_F(GridPageLoadTest, APageThatNeverSendsThePageLoadedEventGetsItsRowsOnceTheWaitRunsOut) {
  Server.Limits().PageLoadedWait = std::chrono::milliseconds(300);
  ShownRows = 3;
  const TPageInfo page = OpenPage();
  EXPECT_EQ(AskRows(page), 3);
  // The event comes after all: the rows the page was given are out of date, and it is told to
  // load them again.
  TClient socket(Port);
  ASSERT_TRUE(socket.Handshake(SocketPath(page)));
  ShownRows = 7;
  const std::string unlock = PageLoaded(socket, page);
  EXPECT_NE(unlock.find(ReloadPush), std::string::npos) << unlock;
  EXPECT_EQ(AskRows(page), 7);
  // The page built again waits again.
  Server.Limits().PageLoadedWait = std::chrono::minutes(1);
  const std::string cookies = "Cookie: Duo_Token=" + page.Token +
                              "; Duo_FacetSession=" + page.UUID + "; Duo_ReloadPage=true\r\n";
  const TPageInfo again = wire::ReadPage(Get("/", cookies));
  ASSERT_EQ(again.UUID, page.UUID);
  std::future<int> rows = std::async(std::launch::async, [&] { return AskRows(again); });
  EXPECT_EQ(rows.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  TClient second(Port);
  ASSERT_TRUE(second.Handshake(SocketPath(again)));
  ShownRows = 5;
  EXPECT_EQ(PageLoaded(second, again).find(ReloadPush), std::string::npos);
  EXPECT_EQ(rows.get(), 5);
}

} // namespace
