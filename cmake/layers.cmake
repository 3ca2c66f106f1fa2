# The folders of src/ from the bottom up. A file includes only from its own folder and the
# folders before it; a file outside ui/ and widgets/ includes no screen code. A new folder
# takes its place in this list before its first file lands.
set(KELDA_LAYERS
  text        # CP949 and the text, date, phone and number routines, the program's clock
  platform    # what the operating system gives: program home, INI files, lock, printers
  store       # the store, schema, creation, data module, cursors, models, shared queries
  output      # grid exports and print layouts
  widgets     # shared widgets, message boxes, the screen registry
  calendar    # solar-lunar conversion, the schedule calendar
  staff       # staff, passwords, access levels, who is logged in
  customers
  stock
  devices
  sales
  cashbook
  analysis
  downloads
  messaging
  maintenance
  import
  app         # the program: main window, frame rules, settings screens, the screen registrations
  tools       # command-line tools
)
