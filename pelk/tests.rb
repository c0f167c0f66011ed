module TARVIK
  # The test runner behind `--test` and `$tests`. Not built yet: `start`
  # logs that no tests ran, so a `--test` run ends without claiming success.
  class Tests
    NOT_AVAILABLE = "* INFO: The test runner is not available in this build yet; no tests ran."

    attr_reader :started

    def initialize
      @started = false
    end

    def start
      @started = true
      $tarvik.log_info(NOT_AVAILABLE) if $tarvik
      nil
    end
  end
end
