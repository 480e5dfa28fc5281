-- The phrase database. The program never creates tables: the build makes the template
-- WKDB.dat from this file, and every user's database is a copy of it.
-- The program compares and orders names and texts without regard to letter case: its
-- statements name the collation WKTEXT, which every connection of the program registers.
-- The columns themselves keep SQLite's own collation, so the sqlite3 tool and other SQLite
-- browsers, which do not know WKTEXT, can still query the file. (Databases made by
-- earlier templates declare WKTEXT on the columns; the statements give the same results
-- on them.) Whole numbers are 32-bit, as the program reads them; booleans are 0 and 1;
-- dates are 'yyyy-MM-dd HH:mm:ss' local time.

CREATE TABLE Tm_Cate1 (
    Cate1CD   INTEGER NOT NULL PRIMARY KEY CHECK (Cate1CD BETWEEN -2147483648 AND 2147483647),
    Cate1Name TEXT    NOT NULL DEFAULT '',
    Yomi      TEXT    NOT NULL DEFAULT '',
    DELFlg    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Tm_Cate2 (
    Cate1CD   INTEGER NOT NULL CHECK (Cate1CD BETWEEN -2147483648 AND 2147483647),
    Cate2CD   INTEGER NOT NULL CHECK (Cate2CD BETWEEN -2147483648 AND 2147483647),
    Cate2Name TEXT    NOT NULL DEFAULT '',
    Yomi      TEXT    NOT NULL DEFAULT '',
    DELFlg    INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (Cate1CD, Cate2CD)
);

-- AUTOINCREMENT: numbers rise with insert order and are never given twice.
CREATE TABLE T_Str (
    AutoNo   INTEGER PRIMARY KEY AUTOINCREMENT CHECK (AutoNo <= 2147483647),
    Cate1CD  INTEGER NOT NULL CHECK (Cate1CD BETWEEN -2147483648 AND 2147483647),
    Cate2CD  INTEGER NOT NULL CHECK (Cate2CD BETWEEN -2147483648 AND 2147483647),
    SeqNo    INTEGER NOT NULL DEFAULT 0 CHECK (SeqNo BETWEEN -2147483648 AND 2147483647),
    StrTxt   TEXT    NOT NULL DEFAULT '',
    Yomi     TEXT    NOT NULL DEFAULT '',
    TimeFlg  INTEGER NOT NULL DEFAULT 0,
    DELFlg   INTEGER NOT NULL DEFAULT 0,
    UpdDate  TEXT,
    FovCount INTEGER NOT NULL DEFAULT 0 CHECK (FovCount BETWEEN -2147483648 AND 2147483647)
);
CREATE INDEX T_Str_ByCategory ON T_Str (Cate1CD, Cate2CD, SeqNo);
CREATE INDEX T_Str_ByUse ON T_Str (FovCount DESC, UpdDate DESC);

CREATE TABLE Tw_Clipbd (
    ID         INTEGER NOT NULL PRIMARY KEY,
    ClipbdMemo TEXT
);

-- A salted, slow hash of the database password; every connection checks against it.
CREATE TABLE Wk_Password (
    Salt       BLOB    NOT NULL,
    Iterations INTEGER NOT NULL,
    Verifier   BLOB    NOT NULL
);

INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi, DELFlg) VALUES (1, 'クリップボード', '', 0);
INSERT INTO Tw_Clipbd (ID, ClipbdMemo) VALUES (1, '');

-- Typical proportions for the query planner: few dictionaries and categories, many
-- phrases. Without them it starts a category's list from all the phrases.
ANALYZE;
DELETE FROM sqlite_stat1;
INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES
    ('Tm_Cate1', NULL, '20'),
    ('Tm_Cate2', 'sqlite_autoindex_Tm_Cate2_1', '200 10 1'),
    ('T_Str', 'T_Str_ByCategory', '100000 5000 500 2'),
    ('T_Str', 'T_Str_ByUse', '100000 10000 2'),
    ('Tw_Clipbd', NULL, '1');
