#pragma once

// A table of numbered rows in an embedded database of a test's own, for forms with a grid that the
// browser loads.

#include "data/Connection.h"
#include "data/TestDatabase.h"

#include <filesystem>
#include <string>

namespace servertest {

// Creates the database `AFile` with the table ROWS_ (ID, NAME) holding rows 1 to `ACount`, named
// "row 1", "row 2" and so on.
inline void CreateRowsDatabase(const std::filesystem::path& AFile, int ACount) {
  std::string script = "CREATE TABLE ROWS_ (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));";
  for (int i = 1; i <= ACount; ++i)
    script +=
        "INSERT INTO ROWS_ VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "');";
  TComponent owner(nullptr);
  auto* creator = new TConnection(&owner);
  testdb::SetEmbeddedParams(*creator, AFile);
  creator->CreateDatabase({script}, TForcedWrites::fwOff);
}

// A connection owned by `AOwner`, attached to the database `AFile`.
inline TConnection* ConnectRows(TComponent* AOwner, const std::filesystem::path& AFile) {
  auto* connection = new TConnection(AOwner);
  testdb::SetEmbeddedParams(*connection, AFile);
  connection->SetConnected(true);
  return connection;
}

} // namespace servertest
