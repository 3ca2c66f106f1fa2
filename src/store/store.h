#pragma once
// The store layer: one SQLite file in the data directory, opened durable (WAL, full sync), or a
// database on a PostgreSQL server (several counters of one shop), chosen in "Kelda.ini". Table
// creation from the schema, width checks in CP949 bytes and one transaction per user
// operation. Code above this layer writes one SQL; every difference between the two engines
// (types, autoinc, case-insensitive LIKE, identifier case, catalog queries, pragmas) is
// handled here.
//
// This header takes in the whole layer; a file that needs one part includes that part's header.
#include "store/catalog.h"
#include "store/connection.h"
#include "store/field_values.h"
#include "store/schema.h"
#include "store/schema_evolution.h"
#include "store/sql_dialect.h"
#include "store/store_error.h"
#include "store/transaction.h"
