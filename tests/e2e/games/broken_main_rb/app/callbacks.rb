# A callback at tick 3, which must not run: the game did not load.
$tarvik.schedule_callback(3) { $tarvik.log_info("callback ran") }
$tarvik.log_info("script scheduled its callback")
