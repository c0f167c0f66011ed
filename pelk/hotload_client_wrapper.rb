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

    def tick
      return nil unless @client

      @client.args = @runtime.args
      @client.tick
    end
  end
end
