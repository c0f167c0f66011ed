module TARVIK
  # Follows source changes on a development machine from a device. Not
  # built yet: starting it and ticking it do nothing.
  class RemoteHotloadClientWrapper
    def initialize(runtime)
      @runtime = runtime
      @started = false
    end

    def started?
      @started
    end

    def start
      @started = true
      nil
    end

    def tick
      nil
    end
  end
end
