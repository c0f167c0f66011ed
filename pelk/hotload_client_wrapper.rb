module TARVIK
  # Made with every runtime; only a device ("iOS") starts the client it wraps.
  class RemoteHotloadClientWrapper
    attr_reader :client

    def initialize(runtime)
      @runtime = runtime
      @client = nil
    end

    def started?
      !@client.nil?
    end

    def start
      return @client if @client

      address = @runtime.ffi_misc.get_local_ip_address || ""
      address = address.strip unless @runtime.platform == "iOS"
      @client = RemoteHotloadClient.new(address)
    end

    # Nothing the server sends may stop the engine's tick: a failure is
    # logged (once while it repeats) and the client goes on next tick.
    def tick
      return nil unless @client

      @client.args = @runtime.args
      @client.tick
    rescue StandardError => e
      message = format(RemoteHotloadClient::FAILED, error: "#{e.class}: #{@client.excerpt(e.message)}")
      log(message) unless message == @last_failure
      @last_failure = message
      nil
    end
  end
end
